// The method and type records of the rows in Events.inc.
#define GC_FAMILY "surface/rows/Events.inc"
#include "surface/FamilyRecords.inc"
