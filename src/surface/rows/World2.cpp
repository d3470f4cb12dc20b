// The method and type records of the rows in World2.inc.
#define GC_FAMILY "surface/rows/World2.inc"
#include "surface/FamilyRecords.inc"
