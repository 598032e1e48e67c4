/*
 * Sets the base screen up by passing true as the second constructor argument.
 */
#include "Frmyhfy.h"

Frmyhfy::Frmyhfy(const AppServices &services, QWidget *parent) : Frmyh(services, true, parent) {}
