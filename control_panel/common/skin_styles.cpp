/*
 * Keeps a fixed table of colour sets and turns the chosen one into a Qt palette for the whole
 * application. The style index is the position in that table, and the name and palette lookups
 * both check it against kSkinStyleCount before reading. ApplySkinStyle relies on the palette
 * lookup for its own range check, and AppliedStyleTextColor reads back whatever palette is then in
 * force.
 */
#include "control_panel/common/skin_styles.h"

#include <QApplication>
#include <QStyleFactory>

#include <array>

namespace zarvik {
namespace {

struct StyleColours {
    const char* name;
    QColor window, base, text, button, highlight;
};

// Dark "Graphite" styles take light text, the others dark text.
const std::array<StyleColours, kSkinStyleCount>& Styles() {
    // The order of the rows is the meaning of the style index, so moving a row changes what an
    // index selects. The row count must stay in step with kSkinStyleCount.
    static const std::array<StyleColours, kSkinStyleCount> styles{{
        {"Windows", QColor(240, 240, 240), QColor(255, 255, 255), QColor(0, 0, 0), QColor(225, 225, 225),
         QColor(0, 120, 215)},
        {"Ruby Graphite", QColor(52, 52, 54), QColor(38, 38, 40), QColor(255, 255, 255), QColor(70, 70, 72),
         QColor(170, 30, 45)},
        {"Amethyst kamri", QColor(226, 220, 236), QColor(247, 244, 251), QColor(0, 0, 0), QColor(212, 202, 228),
         QColor(120, 80, 160)},
        {"Aqua Light Slate", QColor(218, 226, 232), QColor(244, 247, 250), QColor(0, 0, 0), QColor(200, 212, 222),
         QColor(40, 140, 190)},
        {"Aqua Graphite", QColor(48, 52, 56), QColor(34, 37, 40), QColor(255, 255, 255), QColor(64, 70, 76),
         QColor(30, 150, 180)},
        {"Emerald Light Slate", QColor(218, 230, 224), QColor(244, 250, 246), QColor(0, 0, 0), QColor(200, 220, 208),
         QColor(30, 140, 90)},
        {"Golden Graphite", QColor(50, 48, 44), QColor(36, 34, 31), QColor(255, 255, 255), QColor(70, 66, 58),
         QColor(200, 150, 40)},
        {"Lavender Classico", QColor(232, 228, 242), QColor(250, 248, 255), QColor(0, 0, 0), QColor(218, 212, 236),
         QColor(130, 110, 190)},
        {"Sapphire Kamri", QColor(214, 224, 240), QColor(242, 246, 252), QColor(0, 0, 0), QColor(196, 210, 234),
         QColor(30, 80, 170)},
        {"Slate Classico", QColor(224, 226, 228), QColor(248, 248, 248), QColor(0, 0, 0), QColor(208, 210, 214),
         QColor(90, 100, 115)},
        {"Smokey Quartz Kamri", QColor(228, 222, 216), QColor(250, 247, 244), QColor(0, 0, 0), QColor(214, 206, 198),
         QColor(140, 110, 90)},
    }};
    return styles;
}

}  // namespace

QString SkinStyleName(int style) {
    if (style < 0 || style >= kSkinStyleCount) return {};
    return QString::fromLatin1(Styles()[static_cast<std::size_t>(style)].name);
}

std::optional<QPalette> SkinStylePalette(int style) {
    if (style < 0 || style >= kSkinStyleCount) return std::nullopt;
    const StyleColours& c = Styles()[static_cast<std::size_t>(style)];
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.button);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    // Lightness runs from 0 to 255, so white text (255) gets the light grey placeholder and black
    // text (0) the darker one.
    p.setColor(QPalette::PlaceholderText, c.text.lightness() > 128 ? QColor(160, 160, 160) : QColor(110, 110, 110));
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    const QColor disabled = c.text.lightness() > 128 ? QColor(130, 130, 130) : QColor(150, 150, 150);
    // The calls above without a colour group set the role for all groups, disabled included. These
    // three must therefore come after them, or the greyed text would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

bool ApplySkinStyle(int style) {
    const auto palette = SkinStylePalette(style);
    // Leaving before anything is touched keeps the current look whole when the index is out of
    // range.
    if (!palette) return false;
    // create returns null when the style is unavailable; the palette is then still applied over
    // the current style. QApplication takes ownership of the style object.
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(*palette);
    return true;
}

// rgb() yields 0xAARRGGBB, so the mask drops the alpha byte: opaque white 0xFFFFFFFF becomes
// 0xFFFFFF.
std::uint32_t AppliedStyleTextColor() { return QApplication::palette().color(QPalette::Text).rgb() & 0xFFFFFFu; }

}  // namespace zarvik
