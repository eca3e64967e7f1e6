// What a form class makes known by name: the fields a description fills
// and the handlers its events name.
#pragma once

#include "System.h"

#include <functional>
#include <string>
#include <vector>

class TComponent;

class TPublished {
public:
    struct TField {
        std::string Name;
        // False when the component is not of the field's class.
        std::function<bool(TComponent &Form, TComponent *)> Bind;
    };
    struct THandler {
        std::string Name;
        std::function<TNotifyEvent(TComponent &Form)> Make;
    };

    explicit TPublished(std::string ClassName) : FClassName(std::move(ClassName)) {}

    const std::string &ClassName() const { return FClassName; }
    const std::vector<TField> &Fields() const { return FFields; }
    const THandler *FindHandler(const std::string &Name) const
    {
        for (const THandler &handler : FHandlers)
            if (handler.Name == Name)
                return &handler;
        return nullptr;
    }

    template <class TOwnerForm, class TFieldClass>
    TPublished &Field(const char *Name, TFieldClass *TOwnerForm::*Member)
    {
        FFields.push_back({Name, [Member](TComponent &form, TComponent *component) {
                               auto *typed = dynamic_cast<TFieldClass *>(component);
                               if (!typed)
                                   return false;
                               static_cast<TOwnerForm &>(form).*Member = typed;
                               return true;
                           }});
        return *this;
    }

    template <class TOwnerForm>
    TPublished &Handler(const char *Name, void (TOwnerForm::*Method)(TObject *))
    {
        FHandlers.push_back({Name, [Method](TComponent &form) -> TNotifyEvent {
                                 auto *owner = &static_cast<TOwnerForm &>(form);
                                 return [owner, Method](TObject *Sender) { (owner->*Method)(Sender); };
                             }});
        return *this;
    }

private:
    std::string FClassName;
    std::vector<TField> FFields;
    std::vector<THandler> FHandlers;
};

// Each form class gives its table; the form's unit defines it.
template <class TFormClass>
const TPublished &PublishedOf();
