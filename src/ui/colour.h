#pragma once
// A colour as the program's settings, announcements and messages carry it: one number 0x00BBGGRR, the
// order Windows used, so stored values keep their meaning.

namespace tavrin::ui {

class Colour {
public:
    constexpr Colour() = default;
    static constexpr Colour fromBgr(int bgr) { return Colour(bgr); }
    static constexpr Colour rgb(int red, int green, int blue) {
        return Colour((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
    }

    constexpr int bgr() const { return m_bgr; }
    constexpr int red() const { return m_bgr & 0xFF; }
    constexpr int green() const { return (m_bgr >> 8) & 0xFF; }
    constexpr int blue() const { return (m_bgr >> 16) & 0xFF; }
    // Zero or less: no colour chosen, the place's own colour applies (so pure black cannot be chosen).
    constexpr bool isChosen() const { return m_bgr > 0; }

    friend constexpr bool operator==(Colour, Colour) = default;

private:
    constexpr explicit Colour(int bgr) : m_bgr(bgr) {}
    int m_bgr = 0;
};

// The colour of messages that report a failure.
inline constexpr Colour kFailureRed = Colour::rgb(255, 0, 0);

}  // namespace tavrin::ui
