#pragma once
// A polyline of waypoints that path-following motions move along: its vertices (z is a height
// above the terrain) and the legs between them. The mission loader builds one per mission path
// and keeps it until the mission unloads; motions hold plain references.
#include <string>
#include <vector>

#include "kernel/EulerAngles.h"
#include "kernel/Vec3.h"

// Leg i runs from vertex i to vertex i + 1.
struct PathLeg {
    float pitch = 0.0f, roll = 0.0f, heading = 0.0f;
    Vec3 direction;
    float length = 0.0f;
    // Half the heading and pitch changes at the start vertex, and minus half those at the end
    // vertex: the corners are blended over both legs.
    float startHeadingTurn = 0.0f, endHeadingTurn = 0.0f, startPitchTurn = 0.0f, endPitchTurn = 0.0f;
};

class Path {
public:
    static constexpr int kMinVertices = 2;
    static constexpr int kMaxVertices = 1000;
    static constexpr int kForward = 1;
    static constexpr int kBackward = 2;
    using Leg = PathLeg;

    // A count outside 2..1000 gives a path without vertices, which no motion follows.
    explicit Path(int vertexCount);
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    void setName(const std::string& name) { _name = name; }
    const std::string& name() const { return _name; }
    bool hasVertices() const { return !_vertices.empty(); }
    // Usable by a motion: vertices and the legs built from them.
    bool hasLegs() const { return !_legs.empty() && _legs.size() + 1 == _vertices.size(); }
    // An index outside the path or a coordinate that is not a finite number is refused
    // (logged) and the vertex keeps its value.
    bool setVertex(int i, const Vec3& point);
    void setSpeed(float speed) { _speed = speed; }
    float speed() const { return _speed; }
    // Computes the legs; a zero-length leg moves its end vertex 0.1 along y first.
    void buildLegs();

    // Vertex and leg accessors clamp the index into the path (the zero vector or an empty leg
    // without vertices).
    Vec3 vertex(int i) const;
    int vertexCount() const { return int(_vertices.size()); }
    int pathNumber() const { return _pathNumber; }
    const std::vector<PathLeg>& legs() const { return _legs; }
    const PathLeg& leg(int i) const;
    // The length along the legs between two vertices, in either order; constant time.
    float lengthBetween(int a, int b) const;
    // Length from vertex 0 to vertex i.
    double lengthTo(int i) const;
    // Vertex i moved along leg i by the offset; the last vertex itself.
    Vec3 pointAtOffset(int i, float offset) const;
    // The travel direction at vertex i: forward the direction of leg i (of the last leg at the
    // last vertex), backward the reverse of leg i - 1 (of leg 0 at vertex 0).
    Vec3 legDirection(int direction, int i) const;
    // The point of the path nearest to a point, with its leg and the offset along that leg.
    Vec3 closestPoint(const Vec3& point, int& leg, float& offset) const;
    // The attitude of a body travelling along the path, its corners blended over up to half a
    // leg (200 at most) for aircraft and helicopters (categories 2 and 3), over 10 for others.
    EulerAngles attitudeAt(int direction, int i, float offset, int category) const;
    // The leg that the distance s from vertex 0 lies on (the last leg beyond the end).
    int legAtDistance(double s) const;

private:
    bool valid(int i) const { return i >= 0 && i < vertexCount(); }
    int clampVertex(int i) const;

    std::vector<Vec3> _vertices;
    std::vector<PathLeg> _legs;
    // Length from vertex 0 to each vertex.
    std::vector<double> _cumulative;
    int _pathNumber;
    float _speed = 0.0f;
    std::string _name;
};
