-- The head-end's tasks and slots, made only here: from the subscriber's row as the database holds it, in the
-- transaction that changes it, with the slot looked up at that moment. Internal: no role may call these; the
-- trusted procedures of the register, the money and the charge do.
-- A task row is read by the task server by column position: n_mesta (slot), n_Rec (the subscriber's number),
-- n_zadaniya (1 a subscriber's record, 2 a slot freed, 3 the scrambling map), count_mest (the highest slot),
-- the 64 words and the balance.

DELIMITER $$

-- The subscriber's slot (the lowest, when a fault gave it several), 0 when it has none; and how many it has.
CREATE OR REPLACE PROCEDURE `kavrin_i_slot_of`(IN p_id INT, OUT p_slot INT, OUT p_count INT)
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
  SELECT COUNT(*), COALESCE(MIN(`Id_mesta`), 0) INTO p_count, p_slot
    FROM `svobodnie_mesta` WHERE `zanyat` = 1 AND `id_abona` = p_id;
END$$

CREATE OR REPLACE FUNCTION `kavrin_i_highest_slot`() RETURNS INT
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
RETURN (SELECT COALESCE(MAX(`Id_mesta`), 0) FROM `svobodnie_mesta`)$$

-- The lowest free slot for the subscriber, else a new one after the highest. Both rows are locked first, so two
-- sessions never take the same slot.
CREATE OR REPLACE PROCEDURE `kavrin_i_occupy_slot`(IN p_id INT, OUT p_slot INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  SET p_slot = NULL;
  SELECT `Id_mesta` INTO p_slot FROM `svobodnie_mesta` WHERE `zanyat` = 0 ORDER BY `Id_mesta` LIMIT 1 FOR UPDATE;
  IF p_slot IS NULL THEN
    SELECT COALESCE(MAX(`Id_mesta`), 0) + 1 INTO p_slot FROM `svobodnie_mesta` FOR UPDATE;
    INSERT INTO `svobodnie_mesta` (`Id_mesta`, `zanyat`, `id_abona`) VALUES (p_slot, 1, p_id);
  ELSE
    UPDATE `svobodnie_mesta` SET `zanyat` = 1, `id_abona` = p_id WHERE `Id_mesta` = p_slot;
  END IF;
END$$

-- A freed slot keeps its last occupant's number.
CREATE OR REPLACE PROCEDURE `kavrin_i_release_slot`(IN p_slot INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
UPDATE `svobodnie_mesta` SET `zanyat` = 0 WHERE `Id_mesta` = p_slot$$

-- The subscriber's full record (type 1) from its stored row: the package's words when the package takes
-- priority and still exists, else its own; its balance either way.
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_record`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_priority INT;
  DECLARE v_package BIGINT;
  DECLARE v_money INT;
  DECLARE v_count INT DEFAULT kavrin_i_highest_slot();
  SELECT `flag_packet_prioritet`, `id_selected_packet`, `money` INTO v_priority, v_package, v_money
    FROM `abons` WHERE `Id` = p_id;
  IF v_priority = 1 AND EXISTS (SELECT 1 FROM `pakets` WHERE `Id` = v_package) THEN
    INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    `balans`)
    SELECT p_slot, p_id, 1, v_count,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    COALESCE(v_money, 0) FROM `pakets` WHERE `Id` = v_package;
  ELSE
    INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    `balans`)
    SELECT p_slot, p_id, 1, v_count,
    `64_1`, `64_2`, `64_3`, `64_4`, `64_5`, `64_6`, `64_7`, `64_8`, `64_9`, `64_10`, `64_11`, `64_12`, `64_13`,
    `64_14`, `64_15`, `64_16`, `64_17`, `64_18`, `64_19`, `64_20`, `64_21`, `64_22`, `64_23`, `64_24`, `64_25`,
    `64_26`, `64_27`, `64_28`, `64_29`, `64_30`, `64_31`, `64_32`, `64_33`, `64_34`, `64_35`, `64_36`, `64_37`,
    `64_38`, `64_39`, `64_40`, `64_41`, `64_42`, `64_43`, `64_44`, `64_45`, `64_46`, `64_47`, `64_48`, `64_49`,
    `64_50`, `64_51`, `64_52`, `64_53`, `64_54`, `64_55`, `64_56`, `64_57`, `64_58`, `64_59`, `64_60`, `64_61`,
    `64_62`, `64_63`, `64_64`,
    COALESCE(`money`, 0) FROM `abons` WHERE `Id` = p_id;
  END IF;
END$$

-- All channels off (type 1 with every word 0), carrying the subscriber's balance.
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_channels_off`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`, `balans`)
SELECT p_slot, p_id, 1, kavrin_i_highest_slot(), COALESCE(`money`, 0) FROM `abons` WHERE `Id` = p_id$$

-- The slot no longer belongs to anybody (type 2).
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_delete`(IN p_slot INT, IN p_id INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
INSERT INTO `zadaniya` (`n_mesta`, `n_Rec`, `n_zadaniya`, `count_mest`)
VALUES (p_slot, p_id, 2, kavrin_i_highest_slot())$$

-- What the subscriber's row, locked here, calls for at the head-end: its full record while on; all channels off
-- while off, when p_off_too (it was on before this change, or the caller always wants it). p_slots tells how
-- many slots it holds (0 and more than 1 are faults the desk reports).
CREATE OR REPLACE PROCEDURE `kavrin_i_queue_state`(IN p_id INT, IN p_off_too TINYINT, OUT p_slots INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_lock INT;
  DECLARE v_slot INT;
  SELECT `lock` INTO v_lock FROM `abons` WHERE `Id` = p_id FOR UPDATE;
  CALL kavrin_i_slot_of(p_id, v_slot, p_slots);
  IF v_slot > 0 THEN
    IF v_lock = 1 THEN
      CALL kavrin_i_queue_record(v_slot, p_id);
    ELSEIF p_off_too THEN
      CALL kavrin_i_queue_channels_off(v_slot, p_id);
    END IF;
  END IF;
END$$

DELIMITER ;
