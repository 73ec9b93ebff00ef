/*
 * Screens typing in a decimal entry box: each change of text is parsed at once, and a refused one
 * is undone before the owner's OnChange can see it.
 */
#include "control_panel/graph/nbre_edit.h"

#include "entry_controls/number_text.h"
#include "control_panel/graph/graph_form_text.h"
#include "platform/user_prompt.h"

namespace zarvik {

bool ConvertsAsNumber(const QString& text) {
    const std::string s = text.toStdString();
    return ParsePlainInt(s).has_value() || ParsePlainReal(s).has_value();
}

NbreEdit::NbreEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { Changed(); });
}

// setText emits textChanged synchronously, so the flag lets program-written text skip both the
// number check and OnChange.
void NbreEdit::SetText(const QString& text) {
    texte_ = text;
    reverting_ = true;
    setText(text);
    reverting_ = false;
}

void NbreEdit::Changed() {
    if (reverting_) return;
    if (TypeData == 0) {
        const QString t = text();
        if (!t.isEmpty() && t != QLatin1String("-") && !ConvertsAsNumber(t)) {
            const QPalette old = palette();
            QPalette marked = old;
            marked.setColor(QPalette::Base, ErrorColour());
            setPalette(marked);
            platform::userPrompt().showMessage(
                FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !")));
            // Accepted typing never updates texte_, so a refusal also drops valid edits: after
            // SetText("1.5"), typing "1.57" and then "1.57x" brings back "1.5".
            reverting_ = true;
            setText(texte_);
            reverting_ = false;
            setPalette(old);
            return;
        }
    }
    if (OnChange) OnChange();
}

void NbreEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (OnExit) OnExit();
}

}  // namespace zarvik
