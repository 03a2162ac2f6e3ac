#include <cstdio>
#include <exception>

#include "save/listing_file.h"
#include "ui/application.h"
#include "ui/form/form_loan.h"

int main(int argc, char** argv)
{
    hensai::Application application(argc, argv);
    hensai::RemoveSaveFilesOnSignals();
    // Events' errors reach the error box in Application::notify; this is
    // for what fails before the event loop runs.
    try {
        hensai::TFormLoan FormLoan;
        FormLoan.ShowCentred();
        return application.exec();
    } catch (const std::exception& error) {
        hensai::Application::ShowError(error.what());
    } catch (...) {
        hensai::Application::ShowError("予期しないエラー");
    }
    return 1;
}
