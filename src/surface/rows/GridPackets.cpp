// The method and type records of the rows in GridPackets.inc.
#define GC_FAMILY "surface/rows/GridPackets.inc"
#include "surface/FamilyRecords.inc"
