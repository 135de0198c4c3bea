#pragma once

#include "text/Errors.h"
#include "ui/MessageBoxes.h"

#include <exception>

// Runs one step of a handler. An error it throws is shown in the error box and goes no
// further: no exception may leave a Qt slot. Gives false when the step failed.
template <typename Step> bool runGuarded(Step &&step)
{
    try {
        step();
        return true;
    } catch (const PartlyLoaded &notice) {
        ShowNoticeBox(notice);
    } catch (const Error &error) {
        ShowErrorBox(error);
    } catch (const std::exception &error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
    return false;
}
