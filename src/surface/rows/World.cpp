// The method and type records of the rows in World.inc.
#define GC_FAMILY "surface/rows/World.inc"
#include "surface/FamilyRecords.inc"
