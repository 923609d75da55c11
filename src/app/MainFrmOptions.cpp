// Settings: the option file's settings record and its application to the
// controls.

#include "app/MainFrm.h"

void TMainForm::LoadOptions()
{
}

bool TMainForm::SaveOptions()
{
    return true;
}

void TMainForm::ApplyOptions()
{
}

void TMainForm::OpenHandedOverPath(const QString &path)
{
    m_HandedOverPaths.append(path);
}
