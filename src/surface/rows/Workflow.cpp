// The method and type records of the rows in Workflow.inc.
#define GC_FAMILY "surface/rows/Workflow.inc"
#include "surface/FamilyRecords.inc"
