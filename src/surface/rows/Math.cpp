// The method and type records of the rows in Math.inc.
#define GC_FAMILY "surface/rows/Math.inc"
#include "surface/FamilyRecords.inc"
