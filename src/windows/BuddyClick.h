#pragma once

class QLabel;

namespace brelvanto {

// A click on the label gives its buddy the focus, as a click on the field itself would. Qt's
// buddy alone only answers the label's keyboard accelerator, and no caption here has one.
void FocusBuddyOnClick(QLabel& Label);

} // namespace brelvanto
