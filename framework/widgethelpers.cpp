// Slider and combo box helpers shared by the framework's windows.
#include "framework/widgethelpers.h"

#include <QAbstractSlider>
#include <QComboBox>

void setSliderItemCount(QAbstractSlider *slider, int count)
{
    if (slider == nullptr)
        return;
    // Otherwise setMaximum and setValue could emit rangeChanged and valueChanged halfway through
    // the update.
    slider->blockSignals(true);
    // Five items give 0 to 4; zero or a negative count gives 0 to 0.
    slider->setMaximum(count > 0 ? count - 1 : 0);
    slider->setValue(0);
    slider->setEnabled(count > 1);
    slider->blockSignals(false);
}

bool selectComboBoxItem(QComboBox *comboBox, const QString &text, int fallbackIndex)
{
    if (!text.isEmpty()) {
        for (int i = comboBox->count() - 1; i >= 0; --i) {
            if (comboBox->itemText(i) == text) {
                comboBox->setCurrentIndex(i);
                return true;
            }
        }
    }
    // Empty text comes straight here, and a fallback such as -1 leaves the current selection
    // alone.
    if (fallbackIndex >= 0 && fallbackIndex < comboBox->count())
        comboBox->setCurrentIndex(fallbackIndex);
    return false;
}
