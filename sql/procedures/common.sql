-- What every trusted procedure shares: who is calling, and the audit trail's marker for set-based work.
-- None of these is granted to any role: only the procedures (which run as their definer) call them.

-- The version of this schema and of the routines and grants in sql/, written by the upgrade that made them.
-- A program refuses a database newer than itself; a database older than the program is upgraded by the
-- database superuser's first session.
CREATE TABLE IF NOT EXISTS `schema_version` (
  `id` TINYINT UNSIGNED NOT NULL,
  `version` INT NOT NULL,
  `checksum` CHAR(64) NOT NULL,
  `upgraded_at` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Earlier versions let the charge and administrator roles pause the audit triggers through this table.
DROP TABLE IF EXISTS `audit_pause`;

DELIMITER $$

-- The person behind this session, as journal and audit rows name them: the login, never an argument.
CREATE OR REPLACE FUNCTION `kavrin_caller`() RETURNS VARCHAR(80) CHARSET utf8mb4
  NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
RETURN SUBSTRING_INDEX(SESSION_USER(), '@', 1)$$

-- Whether the session's login holds the role (or is the database superuser, who may do everything).
CREATE OR REPLACE FUNCTION `kavrin_caller_has`(role_name VARCHAR(64)) RETURNS TINYINT
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
RETURN EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE Host = '%' AND User = kavrin_caller() AND Role = role_name)
    OR EXISTS (SELECT 1 FROM mysql.user WHERE User = kavrin_caller() AND Super_priv = 'Y')$$

-- The people's roles in order of what they may do: 0 none, 1 cashier, 2 operator, 3 administrator,
-- 9 the database superuser.
CREATE OR REPLACE FUNCTION `kavrin_caller_level`() RETURNS TINYINT
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
  IF EXISTS (SELECT 1 FROM mysql.user WHERE User = kavrin_caller() AND Super_priv = 'Y') THEN RETURN 9; END IF;
  RETURN (SELECT COALESCE(MAX(CASE Role WHEN 'kavrin_admin' THEN 3 WHEN 'kavrin_operator' THEN 2
                                        WHEN 'kavrin_cashier' THEN 1 ELSE 0 END), 0)
            FROM mysql.roles_mapping WHERE Host = '%' AND User = kavrin_caller());
END$$

-- Around a set-based write whose audit rows the procedure writes itself (an import batch, a charging pass):
-- the row triggers stay silent while the session's marker row in `audit_bulk` and its variable are both there.
-- Only the definer writes the table, and a procedure that writes through the triggers clears the variable
-- first, so a marker left behind by an interrupted procedure silences nothing.
CREATE OR REPLACE PROCEDURE `kavrin_audit_bulk_begin`() NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  REPLACE INTO `audit_bulk` (`connection_id`) VALUES (CONNECTION_ID());
  SET @kavrin_audit_bulk = 1;
END$$

CREATE OR REPLACE PROCEDURE `kavrin_audit_bulk_end`() NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  SET @kavrin_audit_bulk = NULL;
  DELETE FROM `audit_bulk` WHERE `connection_id` = CONNECTION_ID();
END$$

DELIMITER ;
