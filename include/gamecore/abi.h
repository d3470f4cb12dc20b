/*
 * The binary interface between the gameplay module and its host.
 *
 * Shared by the module and every host; plain C so that any host can be written against it.
 * docs/abi.md describes each record and call in full. Every record is an array of
 * pointer-sized words unless it says otherwise (64-bit build, System V calling convention).
 */
#ifndef GAMECORE_ABI_H
#define GAMECORE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 32-bit word placed directly before the registration record. */
#define GC_REGISTRATION_TAG 0xC7299AADu
/* First word of the module record. */
#define GC_MODULE_FORMAT 1001000u
#define GC_RUNTIME_SERVICE_COUNT 18
#define GC_COUNTER_COUNT 22

/* Host record: the module writes word 2 and reads word 3; it touches nothing else. */
#define GC_HOST_RECORD_REGISTRATION 2 /* out: address of the registration record */
#define GC_HOST_RECORD_POLL_WORD 3    /* in: address of the host's 32-bit poll word */

/* Registration record words. */
#define GC_REGISTRATION_TAG_ADDRESS 0 /* address of the tag word */
#define GC_REGISTRATION_ENTRY 1       /* GcModuleEntry */
#define GC_REGISTRATION_MODULE 2      /* GcModuleRecord* */
#define GC_REGISTRATION_TYPES 3       /* first word of the exposed-type list, ended by a null word */

/* Runtime-service slots the module calls; the others may stay null. */
#define GC_SERVICE_RESOLVE 2        /* GcResolveFn */
#define GC_SERVICE_LEAVE_MODULE 16  /* GcNoticeFn: control leaves the module for the engine */
#define GC_SERVICE_ENTER_MODULE 17  /* GcNoticeFn: control is back in the module */

/* Library names understood by the resolver. */
#define GC_LIBRARY_ENGINE "<internal>"
#define GC_LIBRARY_RUNTIME "VornicDll.dll"

/* Method record flags. */
#define GC_METHOD_STATIC 0x1u
#define GC_METHOD_CONSTRUCTOR 0x2u

typedef int32_t (*GcModuleEntry)(int32_t argc, const char* const* argv);
typedef void (*GcStaticInit)(void);
typedef void* (*GcResolveFn)(const char* library, const char* function);
typedef void (*GcNoticeFn)(void* moduleHandle);
/* Runtime library "VornicDll.dll", function "PrintWCharArray": the console output. */
typedef void (*GcPrintWCharArrayFn)(const uint16_t* chars, int32_t count);

typedef struct GcMethodRecord {
  uint32_t hash;         /* CRC-32 (IEEE 802.3) of the signature text's bytes */
  uint32_t flags;        /* GC_METHOD_STATIC, GC_METHOD_CONSTRUCTOR */
  const char* signature; /* "Name(Type,Type)", constructors ".ctor(...)" */
  void* entry;           /* plain C function; instance methods take the object handle first */
} GcMethodRecord;

typedef struct GcTypeRecord {
  const char* fullName;            /* "GameCore.Messages.OnRespawn", nested types with '+' */
  const struct GcTypeRecord* base; /* null for the universal object type */
  uint32_t methodCount;
  const GcMethodRecord* methods;
} GcTypeRecord;

typedef struct GcModuleRecord {
  uintptr_t format;                      /* GC_MODULE_FORMAT */
  uintptr_t typeCount;                   /* entries of typeTable */
  const GcTypeRecord* const* typeTable;  /* every exposed type's record */
  const GcTypeRecord* objectType;        /* "System.Object", whose "Release(System.Object)" frees handles */
  void* const* staticRoots;              /* null-terminated */
  const void* stackMapStart;             /* equal to stackMapEnd: the table is empty */
  const void* stackMapEnd;
  void (*nullReference)(void);           /* raises the null-reference error */
  void* moduleHandle;                    /* 16 zero bytes, passed to the notices */
  void** runtimeServices;                /* GC_RUNTIME_SERVICE_COUNT words, filled by the host */
  GcStaticInit staticInit;               /* builds the module state; run once, before the entry */
  uint64_t* counters;                    /* GC_COUNTER_COUNT performance counters */
  const char* const* counterNames;       /* their names, in the same order */
  uintptr_t zero;
} GcModuleRecord;

/* The module's one export. Writes hostRecord[GC_HOST_RECORD_REGISTRATION], keeps
 * hostRecord[GC_HOST_RECORD_POLL_WORD]. */
typedef void (*GcInitializeAndRegisterFn)(void** hostRecord);
#define GC_EXPORT_NAME "__VornicInitializeAndRegisterDll"

#ifdef __cplusplus
}
#endif

#endif /* GAMECORE_ABI_H */
