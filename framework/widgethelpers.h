// Two small helpers for pickers: a slider that picks one of n items and a combo box selected by text.
#pragma once

#include <QString>

class QAbstractSlider;
class QComboBox;

// Range 0 .. count - 1, value 0, enabled only when there is a choice; emits nothing. A null slider is ignored.
void setSliderItemCount(QAbstractSlider *slider, int count);

// Selects the last entry whose text equals text and returns true; otherwise selects the fallback entry
// when it exists and returns false.
bool selectComboBoxItem(QComboBox *comboBox, const QString &text, int fallbackIndex);
