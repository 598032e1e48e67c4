#pragma once

#include "Frmyh.h"

// The house draw screen: the draw screen with the house pool, its count and
// the house column. Everything else is the applicant draw screen itself.
class Frmyhfy : public Frmyh
{
    Q_OBJECT
public:
    explicit Frmyhfy(const AppServices &services, QWidget *parent = nullptr);
};
