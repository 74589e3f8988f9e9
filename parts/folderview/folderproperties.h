#ifndef FOLDERPROPERTIES_H
#define FOLDERPROPERTIES_H

#include <LintraHost/fileitem.h>

#include <QtWidgets/QDialog>

// What is known of one entry of a folder (or the folder itself): name, type,
// place, size (a folder's: the entries it holds directly), date of change,
// owner and permissions.
class FolderProperties : public QDialog
{
public:
    FolderProperties(const FileItem &item, QWidget *parent = nullptr);
};

#endif
