/*
 * Joins the text once, so what() merely returns a pointer.
 */
#include "TerrainStream/StreamException.h"

StreamException::StreamException(const char* source, int line, const std::string& message)
    : text_(std::string(source) + " (" + std::to_string(line) + ") : " + message) {}
