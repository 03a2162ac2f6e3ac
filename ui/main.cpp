#include "ui/application.h"
#include "ui/form_loan.h"

int main(int argc, char** argv)
{
    hensai::Application application(argc, argv);
    hensai::TFormLoan FormLoan;
    FormLoan.ShowCentred();
    return application.exec();
}
