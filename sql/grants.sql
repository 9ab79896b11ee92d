-- Who may do what. Each person logs in with an account of their own holding one role; the services have theirs.
-- Each role holds its grants itself (the operator the cashier's too, the administrator both): a role granted to a
-- role would need the admin option on it. Run by the upgrade after the procedures, so every grant names an
-- object that exists; a right an older set gave and this one does not goes with the REVOKE. One section a job.
CREATE ROLE IF NOT EXISTS `kavrin_cashier`;
CREATE ROLE IF NOT EXISTS `kavrin_operator`;
CREATE ROLE IF NOT EXISTS `kavrin_admin`;
CREATE ROLE IF NOT EXISTS `kavrin_charge`;
CREATE ROLE IF NOT EXISTS `kavrin_ostrel`;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM `kavrin_cashier`;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM `kavrin_operator`;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM `kavrin_admin`;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM `kavrin_charge`;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM `kavrin_ostrel`;

-- ---- Reading: what every desk and the charge show -------------------------------------------------------------
GRANT SELECT ON `abons` TO `kavrin_cashier`;
GRANT SELECT ON `abons_deleted` TO `kavrin_cashier`;
GRANT SELECT ON `street` TO `kavrin_cashier`;
GRANT SELECT ON `kanals` TO `kavrin_cashier`;
GRANT SELECT ON `pakets` TO `kavrin_cashier`;
GRANT SELECT ON `svobodnie_mesta` TO `kavrin_cashier`;
GRANT SELECT ON `zadaniya` TO `kavrin_cashier`;
GRANT SELECT ON `prihod_rashod` TO `kavrin_cashier`;
GRANT SELECT ON `tip_operaciy_money` TO `kavrin_cashier`;
GRANT SELECT ON `tmp_ot4et` TO `kavrin_cashier`;
GRANT SELECT ON `spisanie` TO `kavrin_cashier`;
GRANT SELECT ON `config` TO `kavrin_cashier`;
GRANT SELECT ON `ostrel_state` TO `kavrin_cashier`;
GRANT SELECT ON `ostrel_lease` TO `kavrin_cashier`;
GRANT SELECT ON `payment_imports` TO `kavrin_cashier`;
GRANT SELECT ON `unmatched_payments` TO `kavrin_cashier`;
GRANT SELECT ON `abons` TO `kavrin_operator`;
GRANT SELECT ON `abons_deleted` TO `kavrin_operator`;
GRANT SELECT ON `street` TO `kavrin_operator`;
GRANT SELECT ON `kanals` TO `kavrin_operator`;
GRANT SELECT ON `pakets` TO `kavrin_operator`;
GRANT SELECT ON `svobodnie_mesta` TO `kavrin_operator`;
GRANT SELECT ON `zadaniya` TO `kavrin_operator`;
GRANT SELECT ON `prihod_rashod` TO `kavrin_operator`;
GRANT SELECT ON `tip_operaciy_money` TO `kavrin_operator`;
GRANT SELECT ON `tmp_ot4et` TO `kavrin_operator`;
GRANT SELECT ON `spisanie` TO `kavrin_operator`;
GRANT SELECT ON `config` TO `kavrin_operator`;
GRANT SELECT ON `ostrel_state` TO `kavrin_operator`;
GRANT SELECT ON `ostrel_lease` TO `kavrin_operator`;
GRANT SELECT ON `payment_imports` TO `kavrin_operator`;
GRANT SELECT ON `unmatched_payments` TO `kavrin_operator`;
GRANT SELECT ON `abons` TO `kavrin_admin`;
GRANT SELECT ON `abons_deleted` TO `kavrin_admin`;
GRANT SELECT ON `street` TO `kavrin_admin`;
GRANT SELECT ON `kanals` TO `kavrin_admin`;
GRANT SELECT ON `pakets` TO `kavrin_admin`;
GRANT SELECT ON `svobodnie_mesta` TO `kavrin_admin`;
GRANT SELECT ON `zadaniya` TO `kavrin_admin`;
GRANT SELECT ON `prihod_rashod` TO `kavrin_admin`;
GRANT SELECT ON `tip_operaciy_money` TO `kavrin_admin`;
GRANT SELECT ON `tmp_ot4et` TO `kavrin_admin`;
GRANT SELECT ON `spisanie` TO `kavrin_admin`;
GRANT SELECT ON `config` TO `kavrin_admin`;
GRANT SELECT ON `ostrel_state` TO `kavrin_admin`;
GRANT SELECT ON `ostrel_lease` TO `kavrin_admin`;
GRANT SELECT ON `payment_imports` TO `kavrin_admin`;
GRANT SELECT ON `unmatched_payments` TO `kavrin_admin`;
GRANT SELECT ON `abons` TO `kavrin_charge`;
GRANT SELECT ON `abons_deleted` TO `kavrin_charge`;
GRANT SELECT ON `street` TO `kavrin_charge`;
GRANT SELECT ON `kanals` TO `kavrin_charge`;
GRANT SELECT ON `pakets` TO `kavrin_charge`;
GRANT SELECT ON `svobodnie_mesta` TO `kavrin_charge`;
GRANT SELECT ON `zadaniya` TO `kavrin_charge`;
GRANT SELECT ON `prihod_rashod` TO `kavrin_charge`;
GRANT SELECT ON `tip_operaciy_money` TO `kavrin_charge`;
GRANT SELECT ON `tmp_ot4et` TO `kavrin_charge`;
GRANT SELECT ON `spisanie` TO `kavrin_charge`;
GRANT SELECT ON `config` TO `kavrin_charge`;
GRANT SELECT ON `ostrel_state` TO `kavrin_charge`;
GRANT SELECT ON `ostrel_lease` TO `kavrin_charge`;
GRANT SELECT ON `payment_imports` TO `kavrin_charge`;
GRANT SELECT ON `unmatched_payments` TO `kavrin_charge`;
GRANT SELECT ON `audit` TO `kavrin_admin`;
-- Which schema the database holds: every program looks before it works.
GRANT SELECT ON `schema_version` TO `kavrin_cashier`;
GRANT SELECT ON `schema_version` TO `kavrin_operator`;
GRANT SELECT ON `schema_version` TO `kavrin_admin`;
GRANT SELECT ON `schema_version` TO `kavrin_charge`;
GRANT SELECT ON `schema_version` TO `kavrin_ostrel`;

-- ---- Money: payments, debits, reversals, the payments import, unmatched payments, the journal's names -----------
GRANT EXECUTE ON PROCEDURE `kavrin_money_operation` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_money_operation` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_money_operation` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_reverse_operation` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_reverse_operation` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_reverse_operation` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_start_payment_import` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_start_payment_import` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_start_payment_import` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_book_payments` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_book_payments` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_book_payments` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_add_unmatched_payments` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_add_unmatched_payments` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_add_unmatched_payments` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_finish_payment_import` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_finish_payment_import` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_finish_payment_import` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_assign_unmatched_payment` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_assign_unmatched_payment` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_assign_unmatched_payment` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_drop_unmatched_payment` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_drop_unmatched_payment` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_drop_unmatched_payment` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_operation_names` TO `kavrin_cashier`;
GRANT EXECUTE ON PROCEDURE `kavrin_operation_names` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_operation_names` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_journal_opening_balances` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_journal_opening_balances` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_set_confirm_limit` TO `kavrin_admin`;
-- Until the charging pass, the register's saves and the renumbering write through procedures of their own, they
-- still write these themselves: the pass its balances and journal rows, a save its tasks, a renumbering the
-- journal rows it moves to the new number.
GRANT UPDATE (`money`, `lock`) ON `abons` TO `kavrin_charge`;
GRANT INSERT ON `prihod_rashod` TO `kavrin_charge`;
GRANT INSERT ON `zadaniya` TO `kavrin_operator`;
GRANT INSERT ON `zadaniya` TO `kavrin_admin`;
GRANT UPDATE (`id_abona`) ON `prihod_rashod` TO `kavrin_admin`;

-- ---- Register: subscribers, streets, renumbering, the subscriber imports, the reload ---------------------------
GRANT INSERT, UPDATE, DELETE ON `abons` TO `kavrin_operator`;
GRANT INSERT, UPDATE, DELETE ON `abons` TO `kavrin_admin`;
GRANT INSERT, UPDATE, DELETE ON `street` TO `kavrin_operator`;
GRANT INSERT, UPDATE, DELETE ON `street` TO `kavrin_admin`;
GRANT INSERT, UPDATE ON `svobodnie_mesta` TO `kavrin_operator`;
GRANT INSERT, UPDATE ON `svobodnie_mesta` TO `kavrin_admin`;
GRANT INSERT ON `abons_deleted` TO `kavrin_operator`;
GRANT INSERT ON `abons_deleted` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_edit_subscribers` TO `kavrin_operator`;
GRANT EXECUTE ON PROCEDURE `kavrin_edit_subscribers` TO `kavrin_admin`;
GRANT UPDATE, DELETE ON `abons_deleted` TO `kavrin_admin`;
GRANT DELETE ON `svobodnie_mesta` TO `kavrin_admin`;
GRANT UPDATE, DELETE ON `zadaniya` TO `kavrin_admin`;

-- ---- Catalogue: packages, channels, the scrambling map ---------------------------------------------------------
GRANT INSERT, UPDATE, DELETE ON `pakets` TO `kavrin_admin`;
GRANT INSERT, UPDATE, DELETE ON `kanals` TO `kavrin_admin`;

-- ---- Charge: the daily charging pass, its report and mark, the settings ----------------------------------------
GRANT INSERT, UPDATE, DELETE ON `config` TO `kavrin_admin`;
GRANT INSERT, UPDATE, DELETE ON `spisanie` TO `kavrin_admin`;
GRANT INSERT, UPDATE, DELETE, DROP ON `tmp_ot4et` TO `kavrin_admin`;
GRANT INSERT, UPDATE, DELETE ON `svobodnie_mesta` TO `kavrin_charge`;
GRANT INSERT, UPDATE, DELETE ON `zadaniya` TO `kavrin_charge`;
GRANT INSERT, DELETE, DROP ON `tmp_ot4et` TO `kavrin_charge`;
GRANT INSERT ON `spisanie` TO `kavrin_charge`;
GRANT CREATE TEMPORARY TABLES ON kavrin.* TO `kavrin_admin`;
GRANT CREATE TEMPORARY TABLES ON kavrin.* TO `kavrin_charge`;
GRANT EXECUTE ON PROCEDURE `kavrin_charge_audit_pause` TO `kavrin_charge`;
GRANT EXECUTE ON PROCEDURE `kavrin_charge_audit_pause` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_charge_audit_summary` TO `kavrin_charge`;
GRANT EXECUTE ON PROCEDURE `kavrin_charge_audit_summary` TO `kavrin_admin`;

-- ---- Accounts -----------------------------------------------------------------------------------------------------
GRANT SELECT ON `kavrin_accounts` TO `kavrin_admin`;
GRANT EXECUTE ON PROCEDURE `kavrin_account` TO `kavrin_admin`;

-- ---- Backup --------------------------------------------------------------------------------------------------------
-- The dump reads every table (the roles' own view of the accounts is left out of it).
GRANT SELECT ON `audit` TO `kavrin_charge`;
GRANT SELECT ON `audit_bulk` TO `kavrin_admin`;
GRANT SELECT ON `audit_bulk` TO `kavrin_charge`;
GRANT LOCK TABLES, SHOW VIEW ON kavrin.* TO `kavrin_admin`;
GRANT LOCK TABLES, SHOW VIEW ON kavrin.* TO `kavrin_charge`;

-- ---- Task server ----------------------------------------------------------------------------------------------------
GRANT SELECT, DELETE ON `zadaniya` TO `kavrin_ostrel`;
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE ON `ostrel_state` TO `kavrin_ostrel`;
GRANT SELECT, INSERT, UPDATE ON `ostrel_lease` TO `kavrin_ostrel`;
