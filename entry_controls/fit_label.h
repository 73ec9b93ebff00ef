#pragma once
// TFitLabel: a label of a fixed place whose text changes while the program
// runs (states, statuses, the mount and latitude). A text wider than the place
// is drawn whole in a smaller font instead of being cut at the edge; a text
// that fits is drawn as any label's.
#include <QLabel>

namespace zarvik {

// The font a text is drawn in within `room` pixels: `base`, or smaller down
// to 6 points when the text is wider than the room.
QFont FittedFont(const QFont& base, const QString& text, int room);

class TFitLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The width the text is drawn in.
    int TextRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zarvik
