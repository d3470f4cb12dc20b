// Ends one expansion of the surface rows (no include guard: included after every pass).
#undef GC_TYPE
#undef GC_NAMED
#undef GC_CTOR
#undef GC_WRAPPERS
#undef GC_METHOD
#undef GC_METHOD_AS
#undef GC_METHOD_HELD
#undef GC_METHOD_HELD_AS
#undef GC_METHOD_HELD_ALL
#undef GC_STATIC
#undef GC_STATIC_AS
#undef GC_ENTRY
#undef GC_END
