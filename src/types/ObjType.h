/*
 * Numbers the kinds of world object from 0 without a gap and lists them for GC_ENUM_NAMES.
 */
#pragma once
// ObjType: the kinds of world object; kObjType_Count closes the list.

#include <cstdint>

#include "core/EnumName.h"

enum class ObjType : int32_t {
    kObjType_TrackLayout = 0,
    kObjType_Event = 1,
    kObjType_Trigger = 2,
    kObjType_Marker = 3,
    kObjType_Character = 4,
    kObjType_Milestone = 5,
    kObjType_Announcement = 6,
    kObjType_PointOfInterestDefinition = 7,
    // Equals the number of kinds, 0 to 7, only as long as it is raised by hand with each kind
    // added.
    kObjType_Count = 8,
};

GC_ENUM_NAMES(ObjType, "ObjType",
              kObjType_TrackLayout, kObjType_Event, kObjType_Trigger, kObjType_Marker, kObjType_Character,
              kObjType_Milestone, kObjType_Announcement, kObjType_PointOfInterestDefinition, kObjType_Count)
