// Defines each row macro that the expansion about to run leaves undefined, as nothing. No
// include guard: included before every expansion of the rows, which Undef.h ends.
#ifndef GC_TYPE
#define GC_TYPE(Id, Class, Base)
#endif
#ifndef GC_NAMED
#define GC_NAMED(Id, Name, Base)
#endif
#ifndef GC_CTOR
#define GC_CTOR(...)
#endif
#ifndef GC_WRAPPERS
#define GC_WRAPPERS(Id)
#endif
#ifndef GC_METHOD
#define GC_METHOD(Id, Name)
#endif
#ifndef GC_METHOD_AS
#define GC_METHOD_AS(Id, Name, Expr)
#endif
#ifndef GC_METHOD_HELD
#define GC_METHOD_HELD(Id, Name)
#endif
#ifndef GC_METHOD_HELD_AS
#define GC_METHOD_HELD_AS(Id, Name, Expr)
#endif
#ifndef GC_METHOD_HELD_ALL
#define GC_METHOD_HELD_ALL(Id, Name)
#endif
#ifndef GC_STATIC
#define GC_STATIC(Id, Name)
#endif
#ifndef GC_STATIC_AS
#define GC_STATIC_AS(Id, Name, Expr)
#endif
#ifndef GC_ENTRY
#define GC_ENTRY(Id, Thunk)
#endif
#ifndef GC_END
#define GC_END(Id)
#endif
