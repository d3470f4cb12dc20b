/*
 * Measures a chain of points by its length in the x-z plane; height counts for nothing except in
 * At, which interpolates it. The loops all run to SegmentCount and wrap the end index modulo the
 * point count, which gives a closed course its last segment.
 */
#include "world/Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gchost {

float PlanarDistance(const Point3& a, const Point3& b) { return std::hypot(b[0] - a[0], b[2] - a[2]); }

size_t Polyline::SegmentCount() const {
    if (points.size() < 2) return 0;
    // Four points make four segments when closed and three when open; two closed points count the
    // way out and the way back.
    return closed ? points.size() : points.size() - 1;
}

float Polyline::SegmentLength(size_t segment) const {
    if (segment >= SegmentCount()) return 0.0f;
    return PlanarDistance(points[segment], points[(segment + 1) % points.size()]);
}

float Polyline::Length() const {
    float total = 0.0f;
    for (size_t i = 0; i < SegmentCount(); ++i) total += SegmentLength(i);
    return total;
}

float Polyline::DistanceToPoint(size_t index) const {
    float total = 0.0f;
    for (size_t i = 0; i < std::min(index, SegmentCount()); ++i) total += SegmentLength(i);
    return total;
}

float Polyline::Project(const Point3& position) const {
    if (points.empty()) return 0.0f;
    float best = std::numeric_limits<float>::infinity();
    float bestDistance = 0.0f;
    float start = 0.0f;
    for (size_t i = 0; i < SegmentCount(); ++i) {
        const Point3& a = points[i];
        const Point3& b = points[(i + 1) % points.size()];
        const float dx = b[0] - a[0], dz = b[2] - a[2];
        const float length2 = dx * dx + dz * dz;
        float t = 0.0f;
        // The clamp keeps the foot of the perpendicular on the segment. Coinciding points leave t
        // at 0, which avoids a division by zero.
        if (length2 > 0.0f) t = std::clamp(((position[0] - a[0]) * dx + (position[2] - a[2]) * dz) / length2, 0.0f, 1.0f);
        const Point3 q{a[0] + t * dx, 0.0f, a[2] + t * dz};
        const float gap = std::hypot(position[0] - q[0], position[2] - q[2]);
        // Strictly smaller, so a tie goes to the earlier segment: the first point of a closed
        // course projects to 0, not to the full length.
        if (gap < best) {
            best = gap;
            bestDistance = start + t * std::sqrt(length2);
        }
        start += std::sqrt(length2);
    }
    return bestDistance;
}

void Polyline::At(float distance, Point3& position, Point3& direction) const {
    direction = {0.0f, 0.0f, 1.0f};
    if (points.empty()) {
        position = {};
        return;
    }
    position = points.front();
    float remaining = std::max(distance, 0.0f);
    for (size_t i = 0; i < SegmentCount(); ++i) {
        const Point3& a = points[i];
        const Point3& b = points[(i + 1) % points.size()];
        const float length = SegmentLength(i);
        // A zero-length segment keeps the direction of the one before it.
        if (length > 0.0f) direction = {(b[0] - a[0]) / length, 0.0f, (b[2] - a[2]) / length};
        // The last segment takes any overshoot, with t capped at 1. With lengths 10 and 5,
        // distance 12 leaves 2 for the second segment, so t is 0.4.
        if (remaining <= length || i + 1 == SegmentCount()) {
            const float t = length > 0.0f ? std::min(remaining / length, 1.0f) : 0.0f;
            position = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
            return;
        }
        remaining -= length;
    }
}

}  // namespace gchost
