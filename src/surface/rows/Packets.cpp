// The method and type records of the rows in Packets.inc.
#define GC_FAMILY "surface/rows/Packets.inc"
#include "surface/FamilyRecords.inc"
