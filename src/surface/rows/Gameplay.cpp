// The method and type records of the rows in Gameplay.inc.
#define GC_FAMILY "surface/rows/Gameplay.inc"
#include "surface/FamilyRecords.inc"
