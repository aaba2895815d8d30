/*
 * Gives a line edit a validator that edits the input instead of refusing it: line breaks are taken
 * out and the rest is accepted.
 */
#include "SingleLine.h"

#include "BuildSettings.h"

#include <QLineEdit>
#include <QValidator>

namespace brelvanto {

namespace {

class TOneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& Input, int& Position) const override {
        // Going backwards keeps the indexes still to visit valid after a removal. With "a\nb" and
        // Position 3, Index 1 is removed and Position becomes 2.
        for (qsizetype Index = Input.size() - 1; Index >= 0; --Index) {
            if (IsLineBreak(Input.at(Index).unicode())) {
                Input.remove(Index, 1);
                if (Index < Position) {
                    --Position;
                }
            }
        }
        return Acceptable;
    }
};

} // namespace

void KeepOnOneLine(QLineEdit& Field) {
    // The field, as its parent, deletes the validator.
    Field.setValidator(new TOneLineValidator(&Field));
}

} // namespace brelvanto
