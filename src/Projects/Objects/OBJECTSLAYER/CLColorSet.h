#pragma once
// Sky and light colours by time of day: fourteen keyframes of eight colours, interpolated for a
// time and blended towards the sun for the view heading.
#include <cstdint>
#include <string>
#include <vector>

class CLColorSet {
public:
    struct Keyframe {
        int32_t minutes = 0;
        uint8_t colours[8][3] = {};
    };

    // The file name is kept; the built-in keyframes are used.
    explicit CLColorSet(const std::string& fileName);
    const std::string& fileName() const { return _fileName; }
    void setSunAzimuth(int degrees);
    int sunAzimuth() const { return _sunAzimuth; }
    // Six colours: sun, light, ground, sky, cloud, and the horizon in the view direction.
    void getColorSetColors(int minutes, int heading, uint8_t out[6][3]);
    const std::vector<Keyframe>& keyframes() const { return _keys; }

private:
    std::string _fileName;
    std::vector<Keyframe> _keys;
    Keyframe _last;
    int _sunAzimuth = 0;
};
