#pragma once
// A titled group of radio buttons chosen by item index, laid out in columns.
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <functional>
#include <vector>

namespace zarvik {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, int columns = 1, QWidget* parent = nullptr);

    // -1 when nothing is chosen.
    int ItemIndex() const;
    // Chooses an item (any other index clears the choice); emits ItemClicked
    // only when the choice changed, as a click would.
    void setItemIndex(int index);
    QRadioButton* Item(int index) const;
    int Count() const { return static_cast<int>(buttons_.size()); }

signals:
    void ItemClicked(int index);

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace zarvik
