// Shows the shared services' messages as Qt message boxes owned by the active window.
#pragma once

#include "services/MessageDialogs.h"

class TWidgetMessagePresenter final : public TMessagePresenter
{
public:
    int Present(const QString& caption, const QString& text, unsigned flags) override;
};
