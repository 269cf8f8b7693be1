#pragma once
// A polyline of waypoints that path-following motions move along: its vertices (heights above
// the terrain) and the legs between them. The mission loader builds one per mission path.
#include <string>
#include <vector>

#include "kernel/Vec3.h"

class Path {
public:
    static constexpr int kMinVertices = 2;
    static constexpr int kMaxVertices = 1000;

    // Leg i runs from vertex i to vertex i + 1.
    struct Leg {
        float pitch = 0.0f, roll = 0.0f, heading = 0.0f;
        Vec3 direction;
        float length = 0.0f;
        // Half the heading and pitch changes at the start and (negated) at the end vertex.
        float startHeadingTurn = 0.0f, endHeadingTurn = 0.0f, startPitchTurn = 0.0f, endPitchTurn = 0.0f;
    };

    // A count outside 2..1000 gives a path without vertices.
    explicit Path(int vertexCount);
    void setName(const std::string& name) { _name = name; }
    const std::string& name() const { return _name; }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    bool hasVertices() const { return !_vertices.empty(); }
    void setVertex(int i, const Vec3& point);
    void setSpeed(float speed) { _speed = speed; }
    float speed() const { return _speed; }
    // Computes the legs; a zero-length leg moves its end vertex 0.1 along y.
    void buildLegs();

    Vec3 vertex(int i) const;
    int vertexCount() const { return int(_vertices.size()); }
    int pathNumber() const { return _pathNumber; }
    const std::vector<Leg>& legs() const { return _legs; }
    // The length along the legs between two vertices, in either order.
    float lengthBetween(int a, int b) const;

private:
    bool valid(int i) const { return i >= 0 && i < vertexCount(); }

    std::vector<Vec3> _vertices;
    std::vector<Leg> _legs;
    int _pathNumber;
    float _speed = 0.0f;
    std::string _name;
};
