/*
 * Switches the base screen into house mode by passing true for its houses argument.
 */
#include "HouseDrawScreen.h"

HouseDrawScreen::HouseDrawScreen(const AppServices &services, QWidget *parent) : DrawScreen(services, true, parent) {}
