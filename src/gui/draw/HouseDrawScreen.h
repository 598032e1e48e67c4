#pragma once

#include "DrawScreen.h"

// The house draw screen: the draw screen with the house pool, its count and
// the house column. Everything else is the applicant draw screen itself.
// System name: Frmyhfy (its objectName).
class HouseDrawScreen : public DrawScreen
{
    Q_OBJECT
public:
    explicit HouseDrawScreen(const AppServices &services, QWidget *parent = nullptr);
};
