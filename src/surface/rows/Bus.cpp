// The method and type records of the rows in Bus.inc.
#define GC_FAMILY "surface/rows/Bus.inc"
#include "surface/FamilyRecords.inc"
