/*
 * Shows a frameless dialog of fixed starting size that accepts itself after two seconds.
 */
#pragma once
#include <QDialog>
#include <QTimer>
class SplashDialog : public QDialog {
public:
    explicit SplashDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) { resize(472, 311); QTimer::singleShot(2000, this, [this]{ accept(); }); }
};
