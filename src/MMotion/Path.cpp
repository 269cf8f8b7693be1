#include "MMotion/Path.h"

#include <algorithm>
#include <cmath>

#include "kernel/Angle.h"

namespace {
int g_pathCounter = 0;
}

Path::Path(int vertexCount) : _pathNumber(++g_pathCounter) {
    if (vertexCount >= kMinVertices && vertexCount <= kMaxVertices) _vertices.resize(size_t(vertexCount));
}

void Path::setVertex(int i, const Vec3& point) {
    if (valid(i)) _vertices[size_t(i)] = point;
}

Vec3 Path::vertex(int i) const { return valid(i) ? _vertices[size_t(i)] : Vec3(); }

void Path::buildLegs() {
    if (_vertices.empty()) return;
    _legs.assign(_vertices.size() - 1, Leg());
    for (size_t i = 0; i < _legs.size(); ++i) {
        Vec3 d = _vertices[i + 1] - _vertices[i];
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length == 0.0f) {
            _vertices[i + 1].y += 0.1f;
            d = _vertices[i + 1] - _vertices[i];
            length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        Leg& leg = _legs[i];
        leg.length = length;
        leg.direction = Vec3(d.x / length, d.y / length, d.z / length);
        leg.heading = safeAtan2(leg.direction.x, leg.direction.y);
        leg.pitch = std::asin(std::clamp(leg.direction.z, -1.0f, 1.0f));
        if (i > 0) {
            Leg& prev = _legs[i - 1];
            const float h = angleDifference(leg.heading, prev.heading).value();
            const float p = angleDifference(leg.pitch, prev.pitch).value();
            leg.startHeadingTurn = h / 2.0f;
            prev.endHeadingTurn = -h / 2.0f;
            leg.startPitchTurn = p / 2.0f;
            prev.endPitchTurn = -p / 2.0f;
        }
    }
}

float Path::lengthBetween(int a, int b) const {
    if (!valid(a) || !valid(b) || _legs.empty()) return 0.0f;
    float sum = 0.0f;
    for (int i = std::min(a, b); i < std::max(a, b); ++i) sum += _legs[size_t(i)].length;
    return sum;
}
