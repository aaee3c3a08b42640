#pragma once

#include "framework/AudioParameterFloatVelquor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary knob bound to one parameter: its range, step, default and value text come from it.

    The knob never writes its parameter and registers nothing with it; the editor listens to the
    knob and copies the parameter's value back in on its timer.
*/
class ParameterSlider : public juce::Slider
{
  public:
    ParameterSlider();
    ~ParameterSlider() override;

    /** Binds the knob for good. Call once, after the knob has its bounds. */
    void attachToParameter (juce::AudioParameterFloatVelquor* parameterToShow);

    /** Vertical drag distance, in pixels, that sweeps the whole range. */
    static constexpr int dragExtent = 250;

    /** The same with Alt held as the drag starts, for fine adjustment. */
    static constexpr int fineDragExtent = 2500;

    static constexpr int textBoxWidth = 100;
    static constexpr int textBoxHeight = 20;

    /** The bound parameter; null until attachToParameter(). Owned by the processor. */
    juce::AudioParameterFloatVelquor* parameter = nullptr;

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
