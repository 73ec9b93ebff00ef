/*
 * Gives each radio button its list position as id in one button group, so the checked id serves
 * directly as the item index.
 */
#include "control_panel/common/radio_group.h"

#include <QGridLayout>

namespace zarvik {

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setSpacing(1);
    // Rounded up, with items filling downwards: 7 items in 3 columns give 3 rows, so item 4 lands
    // in row 1, column 1.
    const int rows = columns > 0 ? (static_cast<int>(items.size()) + columns - 1) / columns : 1;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
        buttons_.push_back(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::ItemClicked);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    const int before = ItemIndex();
    if (index >= 0 && index < Count()) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    } else if (before >= 0) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that step.
        group_->setExclusive(false);
        buttons_[static_cast<std::size_t>(before)]->setChecked(false);
        group_->setExclusive(true);
    }
    // setChecked does not raise idClicked, so the signal is sent here; clearing the choice sends
    // none.
    if (ItemIndex() != before && ItemIndex() >= 0) emit ItemClicked(ItemIndex());
}

QRadioButton* TRadioGroup::Item(int index) const {
    return index >= 0 && index < Count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace zarvik
