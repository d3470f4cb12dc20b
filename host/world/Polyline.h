#pragma once
// A course through points in simulation coordinates (y up), measured in the x-z plane.

#include <array>
#include <cstddef>
#include <vector>

namespace gchost {

using Point3 = std::array<float, 3>;

struct Polyline {
    std::vector<Point3> points;
    bool closed = false;  // a segment from the last point back to the first

    [[nodiscard]] size_t SegmentCount() const;
    [[nodiscard]] float SegmentLength(size_t segment) const;
    [[nodiscard]] float Length() const;
    /// Distance along the course from the first point to point `index` (the length for an
    /// index past the end).
    [[nodiscard]] float DistanceToPoint(size_t index) const;
    /// The distance along the course of the point nearest to `position` (x-z plane).
    [[nodiscard]] float Project(const Point3& position) const;
    /// The position and unit direction at a distance along the course (clamped to it).
    void At(float distance, Point3& position, Point3& direction) const;
};

/// Planar distance (x and z) between two points.
float PlanarDistance(const Point3& a, const Point3& b);

}  // namespace gchost
