#pragma once
// "タブ色設定": the caption and background colours of the tabs of one folder
// (and, unless "this folder only" is checked, of every folder below it).
//
// User-interface thread only.

#include "util/ColorText.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmSetTabColor : public QDialog
{
    Q_OBJECT
public:
    TfrmSetTabColor(const QString &path, TColor font, TColor back, bool isOnly, QWidget *parent = nullptr);

    TColor FontColor() const { return FFont; }
    TColor BackColor() const { return FBack; }
    bool IsOnly() const;

    QPushButton *btnFont = nullptr; // "文字色設定"
    QPushButton *btnBack = nullptr; // "背景色設定"
    QCheckBox *chkOnly = nullptr;   // "そのフォルダのみ色変更する"
    QLineEdit *edtPath = nullptr;   // the path in the proposed colours

    // Replaces the colour chooser (tests): returns false when cancelled.
    static void SetColorChooser(std::function<bool(QWidget *, TColor *)> chooser);
    // The colour dialog (or the chooser set above), preset with *color;
    // false when cancelled.
    static bool ChooseColor(QWidget *parent, TColor *color);

private:
    void UpdateSample();
    void Choose(TColor *color);
    TColor FFont;
    TColor FBack;
};

class TRecordListX;
// The whole "タブ色設定" step for a path: preset from the list's entry for it
// (or the inactive-tab colours), and on OK the entry is updated in place or
// a new one goes to the front. Returns whether the user confirmed.
bool SetTabColour(QWidget *parent, const QString &path, TRecordListX &list, TColor defaultFont, TColor defaultBack,
                  const std::function<bool(TfrmSetTabColor &)> &exec = {});
