/**
 * The fixed sign-off statement. It is stored in the payload's sign-off block
 * and in the row's `sign_statement`, so an old brief keeps the wording it was
 * signed under after the standard is reworded.
 */
export const SIGN_STATEMENT =
  'I verified every required field with the client. Assets are attached or dated with an owner. Every TBD carries an owner and a date. I own every client touchpoint on this project from here.';
