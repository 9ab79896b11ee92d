#pragma once
// The street editor's rules over its dataset (`select * from street order by Name_Street`): adding through
// the input box, deleting after the question, and storing every posted or deleted row at once. The file
// import finds and adds streets through the same dataset and relies on the store after post.
#include <QString>

namespace kavrin {

class ClientDataSet;

class StreetList {
public:
    // Hooks the dataset's before-post, after-post and after-delete events.
    StreetList(ClientDataSet& streetEditor, ClientDataSet& registerStreets);
    StreetList(const StreetList&) = delete;
    StreetList& operator=(const StreetList&) = delete;

    ClientDataSet& dataSet() const { return ds_; }

    // "Добавить улицу": asks for the name; an empty answer or a cancelled box adds nothing. Returns true
    // when a street was added.
    bool addStreet();
    // "Удалить улицу": a street somebody lives on is refused with a message naming it and how many live there;
    // an unused one is deleted after the question, whose default answer is No. A subscriber who moved in
    // meanwhile keeps the street too. Returns true when the street was deleted.
    bool deleteStreet();
    // Closing the editor: posts a pending name edit and refreshes the register's street list. False when
    // the edit could not be stored (its message was shown), so the screen stays open and nothing is lost.
    bool close();

private:
    ClientDataSet& ds_;
    ClientDataSet& registerStreets_;
};

}  // namespace kavrin
