// The method and type records of the rows in Gameplay2.inc.
#define GC_FAMILY "surface/rows/Gameplay2.inc"
#include "surface/FamilyRecords.inc"
