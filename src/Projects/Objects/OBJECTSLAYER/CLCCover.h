#pragma once
// The city cover of a tile terrain. Until cities are read and drawn it keeps nothing.
class CLCCover {
public:
    explicit CLCCover(int kind) : _kind(kind) {}
    void update() {}
    void draw() {}
    int kind() const { return _kind; }

private:
    int _kind;
};
