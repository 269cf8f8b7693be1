#pragma once
// The one failure type of the streaming library. Its text is "<source> (<line>) : <message>",
// where the source names the raising file under src/ without extension; nothing is added after
// the message, so a message ending in a line break keeps it.
#include <exception>
#include <string>

class StreamException : public std::exception {
public:
    StreamException(const char* source, int line, const std::string& message);
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Every raising file defines kStreamSource, e.g. "TerrainStream/Reader".
#define STREAM_RAISE(message) throw StreamException(kStreamSource, __LINE__, (message))
