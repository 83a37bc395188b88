#pragma once
// The web view's date picker is a toolkit calendar in a popover that stays
// up after a day is picked (so that its month arrows can be used). Here it
// closes once the person picks a day, with a click (a greyed day of the
// next or previous month too), the space bar or Enter, as a date box's
// picker does elsewhere; moving between months or years leaves it open.
namespace plim::shell {

// Installs the watch once for the whole process; later calls do nothing.
void close_date_pickers_on_choice();

}  // namespace plim::shell
