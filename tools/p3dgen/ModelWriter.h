#pragma once
// Sample models from .mdl descriptions: objects made of box, wedge, cylinder and quad groups,
// written as P3D text or chunked binary.
//
// .mdl lines ('#' starts a comment):
//   model <path> [<path>...]      a new model, written to every path (relative to the output root)
//   object <name> [<parent>]      a new object; a child of <parent> (default: the model's root)
//   at <x> <y> <z>                the object's position in its parent (file axes: x right, y up, z forward)
//   colour <r> <g> <b>            diffuse colour of the groups that follow (0..1)
//   texture <name>|<none>         texture of the groups that follow
//   opacity <o> / gloss <g> / self <s> / twosided 0|1
//   box <cx> <cy> <cz> <sx> <sy> <sz>
//   wedge <cx> <cy> <cz> <sx> <sy> <sz>     a box whose top slopes down to the front (+z)
//   cylinder <cx> <cy> <cz> <radius> <length> <segments>   along z, capped
//   quad <cx> <cy> <cz> <sx> <sz>           a horizontal square facing up
//   screen <cx> <cy> <cz> <sx> <sy>         an upright square facing back (-z), its picture upright
//   points <x> <y> <z> ...                  one group of loose vertices (light objects)
#include <string>
#include <vector>

namespace p3dgen {

struct Group {
    float diffuse[3] = {0.7f, 0.7f, 0.7f};
    float opacity = 1.0f, gloss = 0.5f, self = 0.0f;
    bool twoSided = false;
    std::string texture = "<none>";
    std::vector<float> vertices;  // 8 floats each
    std::vector<int> indices;
};

struct Object {
    std::string name, parent;
    float at[3] = {0, 0, 0};
    std::vector<Group> groups;
};

struct Model {
    std::vector<std::string> paths;
    std::vector<Object> objects;
};

// False with a message naming the line.
bool parseDescription(const std::string& text, std::vector<Model>& models, std::string& error);
std::string writeText(const Model& model);
std::string writeBinary(const Model& model);

}  // namespace p3dgen
